// The browse grid's right-click menu with every photo of a large folder
// selected: the whole build as a right click makes it (the survey reads
// each selected item once, then the entries are added and enabled) and the
// entries alone from a finished survey. The goal is one 60 Hz frame.
//
//   brctxmenubench [--photos 10000] [--runs 5]
//
// Prints medians in milliseconds and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcontextmenu.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {
// Fills a temporary folder with photos, catalogs it, opens it in a real controller and selects
// everything before any timing starts. Three medians follow: the whole menu, its inputs alone, and
// the entries alone. The last one reuses a survey and facts gathered once beforehand, so gathering
// them is not part of its time. BenchHost adds nothing to KMFHost and only gives the controller a
// host to be built with.
class BenchHost : public KMFHost {};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int runs = benchstats::argValue(args, "--runs", 5);

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) {
        std::fprintf(stderr, "the catalog cannot be opened\n");
        return 1;
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    QStringList sources;
    // Only eight small JPEGs are encoded, however many photos are asked for; linkPhotos fills the
    // folder from them.
    for (int i = 0; i < 8; ++i) {
        const QString source = dir.path() + QString("/source%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(source, 64, 48)) return 1;
        sources << source;
    }
    if (!benchcatalog::linkPhotos(sources, folder, photos, 6)) return 1;
    VXExploreKey folderKey;
    int added = 0;
    qint64 catalogMs = 0;
    if (!benchcatalog::catalogFolder(catalog, folder, &folderKey, &added, &catalogMs)) return 1;

    // Nothing below calls the plugin, but it is alive from before the controller is built until
    // after it is destroyed.
    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(1200, 800);
    auto controller = std::make_unique<BRController>(&host);
    controller->startup(&view);
    controller->activate();
    // Both conditions are needed: the selection and the menu below work on the grid of the opened
    // folder.
    if (controller->navigateToPath(folder) != kVXNoErr || !controller->gridController()) {
        std::fprintf(stderr, "the folder cannot be opened\n");
        return 1;
    }
    controller->selectAll();
    const int selected = controller->selectedCount();

    int entries = 0;
    // The menu is destroyed inside the lambda, so its teardown is part of the time. The entry
    // count takes in separators but not what submenus hold.
    const double whole = benchstats::medianTime(runs, [&] {
        std::unique_ptr<QMenu> menu(controller->createGridAndDetailContextMenu());
        entries = int(menu->actions().size());
    });
    BRContextMenuSurvey survey;
    BRContextMenuFacts facts;
    controller->contextMenuInputs(&survey, &facts);
    // The caller has to release singleMetadata. Clearing the pointer as well matters because facts
    // is passed to populate in every run of the last timing and must not carry a released pointer.
    VXExploreMetadataCopyRelease(facts.singleMetadata);
    facts.singleMetadata = nullptr;
    const double surveyOnly = benchstats::medianTime(runs, [&] {
        BRContextMenuSurvey s;
        BRContextMenuFacts f;
        controller->contextMenuInputs(&s, &f);
        // Each run gets metadata of its own and releases it here; without this every run would
        // leak one.
        VXExploreMetadataCopyRelease(f.singleMetadata);
    });
    const double entriesOnly = benchstats::medianTime(runs, [&] {
        QMenu menu;
        BRContextMenu::populate(&menu, survey, facts);
    });

    std::printf("photos %d (catalogued in %lld ms), %d selected, %d photos counted, %d runs\n", photos,
                static_cast<long long>(catalogMs), selected, survey.photos, runs);
    // Medians arrive in seconds, so 0.0125 prints as 12.50 ms. The two parts are timed separately
    // and need not add up to the whole.
    std::printf("context menu, whole build   %8.2f ms  (%d top-level entries)\n", whole * 1000, entries);
    std::printf("  survey and facts          %8.2f ms\n", surveyOnly * 1000);
    std::printf("  entries from the survey   %8.2f ms\n", entriesOnly * 1000);
    // The budget to compare with, 16.67 ms.
    std::printf("one 60 Hz frame             %8.2f ms\n", 1000.0 / 60);
    // Whole-number division rounds down: 204,799 KiB prints as 199 MiB.
    std::printf("peak resident               %8ld MiB\n", benchstats::peakKiB() / 1024);

    // The controller is shut down and destroyed while the view, host, plugin and catalog it was
    // working with still exist; the catalog stops last.
    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    return 0;
}
