// Browse restore benchmark: a folder of N photo files on disk (default
// 10,000), catalogued; the browse module is left with that folder saved and
// one photo selected, then entered again. The activation (its restore opens
// the folder, puts the selection back and shows the grid) is timed against
// opening the same folder through the preview opener alone.
//
//   brrestorebench [--photos N] [--runs R]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

// Hands the plugin a real 1200 x 800 grid view and null for any other index. It must outlive the
// plugin, so main declares it first.
class GridHost : public brtest::FakeHost {
public:
    GridHost() { view.resize(1200, 800); }
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &view : nullptr; }
    TessolGraphicsView view;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int runs = benchstats::argValue(args, "--runs", 5);
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    // The settings service is started on the temporary folder; the saved location and selection
    // that the restore reads go through these settings.
    if (scalora_test::startSharedSettingsService(dir.path()) != kVXNoErr) return 1;
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");

    const QString folder = dir.path() + "/shoot";
    QDir().mkpath(folder);
    QList<VXQtPath> paths;
    paths.reserve(photos);
    for (int i = 0; i < photos; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0'));
        // The file is closed at the end of each pass, so its bytes are on disk before the catalog
        // is given the paths.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("jpeg");
        paths.append(VXQtPath(path));
    }
    int added = 0;
    const double buildStart = benchstats::now();
    // All the paths go in with one call. Its time is printed for information and isn't part of the
    // comparison.
    if (catalog->addPhotos(paths, &added) != kVXNoErr) return 1;
    std::printf("catalog: %d photos added in %.0f ms\n", added, (benchstats::now() - buildStart) * 1000.0);
    VXExploreKey folderKey, selected;
    catalog->keyFromPath(VXQtPath(folder, true), &folderKey);
    // The middle photo, so the restore has to find a selection well away from the top: with 10,000
    // photos, index 5000 is IMG_005000.jpg. The list must not be empty here.
    catalog->keyFromPath(paths[photos / 2], &selected);

    GridHost host;
    BRPlugin plugin;
    if (plugin.startup(&host, nullptr) != kVXNoErr) return 1;
    SXSettings* s = SXSettings::sharedInstance();
    // Builds the saved location through the same class the browse module uses, so its bytes are in
    // that class's own format. They are kept in a QByteArray, and the object can be released at
    // once.
    BRViewLocation* location = new BRViewLocation();
    location->setKeyAndType(folderKey, BRViewLocation::kFolder);
    location->setPath(VXQtPath(folder, true));
    const QByteArray saved = location->getData();
    location->Release();

    // Every run starts with another folder shown, as coming back from a
    // module after browsing elsewhere would.
    const QString other = dir.path() + "/other";
    QDir().mkpath(other);
    {
        // The inner block closes the file before the folder is discovered.
        QFile f(other + "/one.jpg");
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("jpeg");
    }
    VXExploreKey otherKey;
    if (catalog->discoverFolder(VXQtPath(other, true), &otherKey) != kVXNoErr) return 1;
    int shown = 0;
    bool restoredSelection = true;
    std::vector<double> restoreRuns;
    for (int i = 0; i < runs; ++i) {
        // Shows the other folder with nothing selected, so a restore that did nothing would leave
        // the wrong folder and fail the selection check.
        plugin.controller()->preview()->openFolder(otherKey, true, false);
        plugin.controller()->selectNone();
        // Written after the other folder is opened and on every run, so anything that opening or
        // the previous deactivation saved is replaced by the state to restore.
        s->setBrowseLastBrowsedLocationData(saved);
        s->setBrowseMostSelectedKey(selected);
        s->setBrowseSelectedKeys({});
        KMFRunInfo run;
        const double start = benchstats::now();
        // Only the activation is timed; the setup above and the checks below stay outside.
        plugin.activate(run);
        restoreRuns.push_back(benchstats::now() - start);
        shown = plugin.controller()->gridController()->gridKeysCount();
        // One run that loses the selection makes the final report say LOST, whereas the grid count
        // is just that of the last run.
        restoredSelection =
            restoredSelection && plugin.controller()->gridController()->mostSelectedKey() == selected;
        // Leaves the module so that the next activate is a real entry again.
        plugin.deactivate(run, KMFExitMode(0));
    }
    const double restore = benchstats::median(restoreRuns);
    // Uses the same call and flags that showed the other folder, this time on the large one.
    const double open = benchstats::medianTime(
        runs, [&] { plugin.controller()->preview()->openFolder(folderKey, true, false); });
    std::printf("restore at activation into a %d-photo folder: %.1f ms (grid %d, selection %s)\n", photos,
                restore * 1000.0, shown, restoredSelection ? "back" : "LOST");
    // A ratio of 2.00 means the activation took twice as long as the plain open; a zero open time
    // prints 0.00 instead of dividing.
    std::printf("the opener's open of the same folder: %.1f ms; ratio %.2f\n", open * 1000.0,
                open > 0 ? restore / open : 0.0);
    // The peak covers the whole process, including the building of the catalog.
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    // The plugin stops first, while the catalog it browses is still running.
    plugin.shutdown();
    catalog->shutdown();
    return 0;
}
