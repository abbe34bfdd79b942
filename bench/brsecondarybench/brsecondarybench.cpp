// The second browse window ("dual mode") over a large folder, offscreen:
//
//   brsecondarybench [--photos N] [--runs R] [--frames F]
//
// N photos (hard links of a few real JPEGs, default 10,000) catalogued and
// opened in the browse module's main grid. Then, with medians of R runs
// (default 5):
//  - select all until the grids show it: the main grid alone, then with the
//    second window's grid following the shared selection (ratio);
//  - scrolling F frames (default 200, a page a frame, turning at the ends)
//    of the second grid over the shared thumbnail cache, against the main
//    grid alone (ratio; the goal is about 1);
//  - a view switch of the second window (grid to detail and back);
//  - the peak memory before and after the second window exists.
#include <QApplication>
#include <QScrollBar>
#include <QToolButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brplugin.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {
void quiet(std::string_view, void*) {}

class GridHost : public brtest::FakeHost {
public:
    GridHost() {
        main.resize(1100, 800);
        view.resize(1100, 760);
    }
    QWidget* mainWindow() override { return &main; }
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &view : nullptr; }
    TessolMainWindow main;
    BRGridView view;
};

void pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Page-a-frame scrolling, turning at either end; seconds per frame.
double scrollFrames(QAbstractScrollArea* view, int frames) {
    QScrollBar* bar = view->verticalScrollBar();
    int step = std::max(1, bar->pageStep());
    const double start = benchstats::now();
    for (int i = 0; i < frames; ++i) {
        int next = bar->value() + step;
        if (next > bar->maximum() || next < bar->minimum()) {
            step = -step;
            next = bar->value() + step;
        }
        bar->setValue(next);
        view->viewport()->repaint();
        pump(1);
    }
    return (benchstats::now() - start) / std::max(1, frames);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int runs = benchstats::argValue(args, "--runs", 5);
    const int frames = benchstats::argValue(args, "--frames", 200);
    VXLogSetSink(&quiet, nullptr);

    QTemporaryDir dir;
    benchcatalog::CataloguedFolder folder;
    if (!benchcatalog::makeCataloguedFolder(dir.path() + "/shoot", dir.path() + "/store", photos, 40, 1200,
                                            800, &folder)) {
        std::fprintf(stderr, "could not catalogue the folder\n");
        return 1;
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1");
    SXSettings::sharedInstance()->setSecondaryDisplayWindowState(Qt::WindowNoState);
    GridHost host;
    host.main.show();
    host.view.show();
    auto plugin = std::make_unique<BRPlugin>();
    if (plugin->startup(&host, nullptr) != kVXNoErr) return 1;
    BRController* controller = plugin->controller();
    BRGridController* grid = controller->gridController();
    grid->openContainer(folder.folder);
    auto* node = new VXExploreSearchNode();
    grid->search(node, nullptr);
    node->Release();
    for (int i = 0; i < 200 && grid->keys().size() < photos; ++i)
        pump();
    std::printf("photos in the grid: %d\n", int(grid->keys().size()));

    const double mainSelect = benchstats::medianTime(runs, [&] {
        grid->selectAllBrowseItems();
        pump();
        grid->clearSelectedBrowseItems(true);
        pump();
    });
    const double mainScroll = scrollFrames(&host.view, frames);
    const long before = benchstats::peakKiB();

    QToolButton button;
    BRSecondaryWindowController* second = controller->createSecondaryWindowController(&button);
    second->show();
    second->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    pump(20);
    BRSecondaryGridController* secondGrid = second->gridController();
    bool bothShow = true;
    const double bothSelect = benchstats::medianTime(runs, [&] {
        grid->selectAllBrowseItems();
        pump();
        bothShow &= secondGrid->browserSelectionCount() == grid->browserSelectionCount();
        grid->clearSelectedBrowseItems(true);
        pump();
    });
    const double secondScroll = scrollFrames(second->window()->gridView(), frames);
    grid->selectBrowseItem(grid->keys().value(0), true, 1);
    const double viewSwitch = benchstats::medianTime(runs, [&] {
        second->window()->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
        pump();
        second->window()->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
        pump();
    });
    const long after = benchstats::peakKiB();

    std::printf("select all, main grid alone:        %8.2f ms\n", mainSelect * 1e3);
    std::printf("select all, both grids (%s):      %8.2f ms  ratio %.2f\n", bothShow ? "shown" : "MISSED",
                bothSelect * 1e3, mainSelect > 0 ? bothSelect / mainSelect : 0.0);
    std::printf("scroll a page a frame, main grid:   %8.2f ms/frame\n", mainScroll * 1e3);
    std::printf("scroll a page a frame, second grid: %8.2f ms/frame  ratio %.2f\n", secondScroll * 1e3,
                mainScroll > 0 ? secondScroll / mainScroll : 0.0);
    std::printf("view switch grid -> detail -> grid: %8.2f ms\n", viewSwitch * 1e3);
    std::printf("peak memory: %ld KiB with the main grid, %ld KiB with both (+%ld KiB)\n", before, after,
                after - before);

    controller->deleteSecondaryWindowControllers();
    plugin->shutdown();
    plugin.reset();
    VXExploreService::sharedInstance()->shutdown();
    return 0;
}
