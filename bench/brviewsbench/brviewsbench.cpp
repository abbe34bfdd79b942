// A view switch with its repaint: the browse controller over a catalogued
// folder, its grid in an offscreen window, switched from the grid to the
// detail view and back, and to compare and back, each switch followed by a
// synchronous repaint of the window; against the window's repaint alone.
//
//   brviewsbench [photos=2000] [runs=20]
//
// Prints medians in milliseconds per round trip, the ratios and the peak
// resident size.

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// The window: the grid and the detail view's preview side by side, the two
// sliders and the view-mode buttons.
class BenchHost : public KMFHost {
public:
    BenchHost() {
        window.resize(1280, 800);
        auto* layout = new QHBoxLayout(&window);
        grid = new TessolGraphicsView(&window);
        grid->setGridMode(1);
        preview = new VXCoreView(&window);
        layout->addWidget(grid);
        layout->addWidget(preview);
        controller.setView(preview);
        sizeSlider = new TessolSmallBigSliderWidget(&window);
        zoomSlider = new TessolSmallBigSliderWidget(&window);
        modes = new TessolViewModeWidget(&window);
    }
    QWidget* mainWindow() override { return &window; }
    // Only the detail index gets a widget here. The grid reaches the controller another way, as
    // the argument of startup() in main, and any other index gets null.
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewDetail ? preview : nullptr;
    }
    VXCoreViewController* viewController() override { return &controller; }
    TessolSmallBigSliderWidget* gridSizeSlider() override { return sizeSlider; }
    TessolSmallBigSliderWidget* smoothZoomSlider() override { return zoomSlider; }
    TessolViewModeWidget* viewModeWidget() override { return modes; }
    // The filmstrip stays hidden whatever is asked, so it adds no layout or painting to the timed
    // switches.
    bool isFilmstripVisible() const override { return false; }
    void setFilmstripVisible(bool) override {}
    // Every index other than the grid shows the preview, so detail and compare share one widget
    // and exactly one of the two panes is visible after a call.
    void setViewMode(KMFViewIndex index, bool) override {
        // The host shows the grid or the preview, as its pages would.
        grid->setVisible(index == kKMFViewGrid);
        preview->setVisible(index != kKMFViewGrid);
    }

    // Members are destroyed in reverse order, so the view controller goes before the window, whose
    // destructor deletes the preview and the other child widgets. Moving the window below the
    // controller would delete the view while the controller still exists.
    QWidget window;
    TessolGraphicsView* grid = nullptr;
    VXCoreView* preview = nullptr;
    VXCoreViewController controller;
    TessolSmallBigSliderWidget* sizeSlider = nullptr;
    TessolSmallBigSliderWidget* zoomSlider = nullptr;
    TessolViewModeWidget* modes = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so the default must be in
    // place before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the clamps turn into 2 photos and 1 run.
    const int photos = argc > 1 ? std::max(2, atoi(argv[1])) : 2000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 20;

    QTemporaryDir dir;
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(dir.path(), dir.path() + "/store", photos, 8, 64, 48, &made)) {
        std::fprintf(stderr, "the catalogued folder cannot be made\n");
        return 1;
    }
    VXExploreService* catalog = made.catalog;
    const VXExploreKey folderKey = made.folder;
    const qint64 catalogMs = made.catalogueMs;
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");

    auto plugin = std::make_unique<BRPlugin>();
    // Declared before the controller, which is given its address, so the host is still alive when
    // the controller is destroyed, on the early returns too.
    BenchHost host;
    auto controller = std::make_unique<BRController>(&host);
    if (controller->startup(host.grid) != kVXNoErr || !controller->gridController()) return 1;
    controller->activate();
    host.window.show();
    BRGridController* grid = controller->gridController();
    if (grid->openContainer(folderKey) != kVXNoErr) return 1;
    VXExploreSearchNode* search = new VXExploreSearchNode();
    controller->browserModel()->setSearchNode(search);
    // The result is kept so that this function's reference to the node is released on success and
    // failure alike.
    const VXResult searched = grid->search(search, nullptr);
    search->Release();
    // A partly filled grid would give times for fewer photos than the printed count, so a mismatch
    // ends the run.
    if (searched != kVXNoErr || grid->gridKeysCount() != photos) {
        std::fprintf(stderr, "%d of %d photos in the grid\n", grid->gridKeysCount(), photos);
        return 1;
    }
    controller->onGridViewItemsInitialzied(grid->gridKeysCount());
    // Two neighbours from the middle: with 2000 photos, the keys at 1000 and 1001.
    controller->setSelectedKeys({grid->keyAt(photos / 2), grid->keyAt(photos / 2 + 1)}, 1, true);
    // repaint() paints before it returns; processEvents() then handles what a switch has queued,
    // so that work counts towards the same run.
    const auto repaint = [&] {
        host.window.repaint();
        QCoreApplication::processEvents();
    };
    // Start in the grid, already painted, as each round trip below starts and ends there.
    controller->showGridView();
    repaint();

    bool ok = true;
    // Two repaints, to match the two that each round trip makes.
    const double paintOnly = benchstats::medianTime(runs, [&] {
        repaint();
        repaint();
    });
    const double detail = benchstats::medianTime(runs, [&] {
        // The switch stands left of && so that it still runs after an earlier failure; with ok
        // first, later runs would skip it and time repaints alone.
        ok = controller->switchToViewMode(BRController::kViewModeDetail) && ok;
        repaint();
        ok = controller->switchToViewMode(BRController::kViewModeGrid) && ok;
        repaint();
    });
    const double compare = benchstats::medianTime(runs, [&] {
        ok = controller->switchToViewMode(BRController::kViewModeCompare) && ok;
        repaint();
        ok = controller->switchToViewMode(BRController::kViewModeGrid) && ok;
        repaint();
    });
    std::printf("photos %d (catalogued in %lld ms), %d runs%s\n", photos, static_cast<long long>(catalogMs),
                runs, ok ? "" : "  [a switch failed]");
    // Medians are in seconds, hence the factor 1000. A round trip of 12 ms against 10 ms of
    // repaints prints ratio 1.20.
    std::printf("two repaints, no switch      %8.2f ms\n", paintOnly * 1000);
    std::printf("grid→detail→grid, repainted  %8.2f ms  (ratio %.2f)\n", detail * 1000,
                paintOnly > 0 ? detail / paintOnly : 0.0);
    std::printf("grid→compare→grid, repainted %8.2f ms  (ratio %.2f)\n", compare * 1000,
                paintOnly > 0 ? compare / paintOnly : 0.0);
    std::printf("peak resident                %8ld MiB\n", benchstats::peakKiB() / 1024);

    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    // 0 means every switch succeeded, 2 that one failed though the times were printed; a failed
    // setup has already returned 1.
    return ok ? 0 : 2;
}
