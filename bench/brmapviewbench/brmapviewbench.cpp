// The map view's update latency: from a selection change in the browse
// grid (the filmstrip's current photo moves on) until the page has drawn
// the photo's marker and acknowledged it over the web channel. Photos have
// positions of their own, so each acknowledgement names its photo.
//
// Two rhythms: changes far apart (each after the 250 ms the page updates
// are spaced by), and changes in a burst every 40 ms, where the page gets
// the latest values once per interval and the figure is from the last
// change of a burst to its marker.
//
//   tests/isolate-xvfb build/release/bench/brmapviewbench/brmapviewbench [changes=40] [bursts=10]
//
// Prints the median and the 90th percentile in milliseconds, and the page
// updates sent against the changes made.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmapview.h"
#include "brmapviewcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

class Strip : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return {current}; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override { return current; }
    VXExploreKey mostSelectedKey() const override { return current; }
    VXExploreKey current;
};

// Host with a real window and a real map panel. The window is a member and the panel its child, so
// the window's destructor deletes the panel and the raw pointer needs no delete.
class BenchHost : public KMFHost {
public:
    BenchHost() {
        window.resize(900, 640);
        auto* layout = new QHBoxLayout(&window);
        panel = new BRMapView(&window);
        layout->addWidget(panel);
    }
    QWidget* mainWindow() override { return &window; }
    // The map view has a widget here; every other view index gets null.
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewMap ? panel : nullptr; }
    KMFFilmstrip* filmstrip() override { return &strip; }
    void setViewMode(KMFViewIndex, bool) override {}
    QWidget window;
    BRMapView* panel = nullptr;
    Strip strip;
};

// Runs the event loop until done() holds, and returns false once timeoutMs has passed. done() is
// tested before the clock, so a condition that already holds succeeds without handling an event.
// With a predicate that is always false it serves as a pause during which timers and page messages
// still run, which a plain sleep would hold up.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

using benchstats::percentile;

} // namespace

int main(int argc, char** argv) {
    qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_BENCH_DATA_DIR) + ":/usr/share");
    // Qt reads this attribute while the application object is constructed, so it has to be set
    // before that.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so such an argument ends up at the lower bound of
    // 2.
    const int changes = argc > 1 ? std::max(2, atoi(argv[1])) : 40;
    const int bursts = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    // Serves both as the number of photos and as the number of changes in a burst.
    constexpr int kPhotos = 8;

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    QList<VXExploreKey> keys;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = folder + QString("/p%1.jpg").arg(i);
        bool found = false;
        if (!benchphoto::writeJpeg(path, 48, 32) ||
            catalog->discoverPhoto(VXQtPath(path), &found) != kVXNoErr)
            return 1;
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(path), &key);
        keys << key;
    }
    VXExploreKey folderKey;
    catalog->keyFromPath(VXQtPath(folder, true), &folderKey);
    SXSettings::sharedInstance()->setBrowseShowEditMultipleMetaDataWarning(false);

    // Created before the controller and reset after it, so the plugin is there for the
    // controller's whole life.
    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    TessolGraphicsView view;
    view.setGridMode(1);
    auto controller = std::make_unique<BRController>(&host);
    controller->startup(&view);
    controller->activate();
    BRGridController* grid = controller->gridController();
    grid->openContainer(folderKey);
    auto* search = new VXExploreSearchNode();
    controller->browserModel()->setSearchNode(search);
    grid->search(search, nullptr);
    // Gives up the reference that came with new, after both calls that take the node.
    search->Release();
    // Photo i stands at latitude 10 + i.
    for (int i = 0; i < kPhotos; ++i)
        controller->editMetadataField(4, QString("%1, 20").arg(10 + i), {keys[i]});
    host.window.show();

    BRMapViewController* map = controller->mapController();
    // No photo stands at -1, so no wait can succeed before a first acknowledgement has come in.
    double lastAckLatitude = -1;
    qint64 lastAckAt = 0;
    QElapsedTimer clock;
    clock.start();
    // Connected before the map is shown, so the first marker's acknowledgement is seen too. The
    // time is taken in the handler, which keeps the polling in pumpUntil out of the figures.
    QObject::connect(map, &BRMapViewController::pageUpdateAcknowledged,
                     [&](int, const QString& lat, const QString&) {
                         lastAckLatitude = lat.toDouble();
                         lastAckAt = clock.elapsed();
                     });
    auto choose = [&](int i) {
        // Set before the controller hears of the selection, so that the filmstrip already names
        // the new photo if it is asked during the call.
        host.strip.current = keys[i];
        controller->setSelectedKeys({keys[i]}, 1, true);
    };
    choose(0);
    if (!controller->switchToViewMode(BRController::kViewModeMap) ||
        !pumpUntil([&] { return std::fabs(lastAckLatitude - 10) < 1e-3; }, 30000)) {
        std::fprintf(stderr, "the map page did not come up (is there a display?)\n");
        return 1;
    }

    // Changes far apart.
    std::vector<double> apart;
    // Counted from here, so updates sent while the page came up are left out.
    const int sentBefore = map->pageUpdateCount();
    for (int c = 0; c < changes; ++c) {
        // Longer than the 250 ms spacing, so the next change does not have to wait for an interval
        // still running.
        pumpUntil([] { return false; }, 300);
        // Cycles through photos 1 to 7: c = 0 gives 1, c = 6 gives 7, c = 7 gives 1 again. Photo 0
        // is already on the map, and no two neighbouring changes pick the same photo, so each one
        // moves the marker.
        const int i = 1 + c % (kPhotos - 1);
        const double expected = 10 + i;
        const qint64 start = clock.elapsed();
        choose(i);
        // The latitude names the photo, and the time rules out an acknowledgement stored before
        // this change. A change that times out adds no sample.
        if (pumpUntil([&] { return std::fabs(lastAckLatitude - expected) < 1e-3 && lastAckAt >= start; },
                      5000))
            apart.push_back(double(lastAckAt - start));
    }
    const int sentApart = map->pageUpdateCount() - sentBefore;

    // Bursts of eight changes 40 ms apart.
    std::vector<double> burst;
    const int sentBeforeBursts = map->pageUpdateCount();
    for (int b = 0; b < bursts; ++b) {
        pumpUntil([] { return false; }, 400);
        qint64 lastChange = 0;
        int last = 0;
        for (int k = 0; k < kPhotos; ++k) {
            // Each burst starts one photo further on: b = 0 ends on photo 7, b = 1 on photo 0, b =
            // 2 on photo 1. The end differs from the burst before, so the earlier marker cannot
            // pass for the new one.
            last = (b + k) % kPhotos;
            // Overwritten on every pass, so after the loop it holds the time of the burst's last
            // change.
            lastChange = clock.elapsed();
            choose(last);
            // Also runs after the last change. An acknowledgement arriving in these 40 ms still
            // counts with its own time, since the handler stamps it.
            pumpUntil([] { return false; }, 40);
        }
        const double expected = 10 + last;
        if (pumpUntil([&] { return std::fabs(lastAckLatitude - expected) < 1e-3 && lastAckAt >= lastChange; },
                      5000))
            burst.push_back(double(lastAckAt - lastChange));
    }
    const int sentBursts = map->pageUpdateCount() - sentBeforeBursts;

    std::printf("changes far apart      %3d   median %6.1f ms   p90 %6.1f ms   page updates %d\n", changes,
                percentile(apart, 0.5), percentile(apart, 0.9), sentApart);
    std::printf(
        "bursts of %d at 40 ms   %3d   median %6.1f ms   p90 %6.1f ms   page updates %d for %d changes\n",
        kPhotos, bursts, percentile(burst, 0.5), percentile(burst, 0.9), sentBursts, bursts * kPhotos);
    std::printf("peak resident          %8ld MiB\n", benchstats::peakKiB() / 1024);

    // The controller goes first, while plugin and catalog still exist; the catalog is shut down
    // last.
    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    // Returns 0 only if every change and every burst gave a sample. A timeout gives 2, which sets
    // it apart from the 1 of a failed setup.
    return int(apart.size()) == changes && int(burst.size()) == bursts ? 0 : 2;
}
