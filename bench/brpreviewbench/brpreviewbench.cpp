// A photo rendered anew elsewhere reaching the browse caches, timed,
// offscreen:
//
//   brpreviewbench [--width W] [--height H] [--runs R]
//
// A 6000 x 4000 (24-megapixel) 8-bit RGB rendering handed to the browse
// services with one, two and three display profiles in use (the grid and
// linked grids): the synchronous refresh (colour conversion on all
// processors, the 160 x 120 and screen-size levels written, the fit-size
// level queued) and the same until the queued writes are on disk; the
// colour conversion alone for comparison. Medians of R runs (default 5).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "sxbrowseservices.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

using benchstats::median;

// A fake host with one real view, the grid; any other view index gets null. The view is a member,
// so it lives exactly as long as the host, and as a widget it needs the QApplication to exist
// first.
class GridHost : public brtest::FakeHost {
public:
    GridHost() { view.resize(640, 480); }
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &view : nullptr; }
    BRGridView view;
};

} // namespace

int main(int argc, char** argv) {
    // The platform and the home folders are set before QApplication is constructed, since Qt picks
    // its platform there. A platform already given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Settings, data and caches that follow these variables land in the temporary folder, which is
    // removed at exit, so a run starts empty and leaves the user's own files alone.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    QApplication app(argc, argv);
    int width = 6000, height = 4000, runs = 5;
    // Each option consumes the argument after it. The loop stops one short of the end, so an
    // option given last without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
    }
    VXLogSetSink(&quiet, nullptr);

    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(home.path() + "/store", true)));
    bool upgrade = false;
    if (VXExploreService::initialize(nullptr, params, false, &upgrade) != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    catalog->runLoaderThread();
    const QString path = home.path() + "/photos/edited.jpg";
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The file only has to exist to be catalogued; these four bytes aren't a picture. The pixels
    // handed to the services come from the image built below.
    f.write("jpeg");
    f.close();
    bool found = false;
    // The photo has to be in the catalog before its keys and guid can be looked up. The guid is
    // what the timed call uses to name the photo.
    catalog->discoverPhoto(VXQtPath(path), &found);
    VXExploreKey key, folder;
    QString guid;
    catalog->keyFromPath(VXQtPath(path), &key);
    catalog->keyFromPath(VXQtPath(QFileInfo(path).path(), true), &folder);
    catalog->guidForKey(key, &guid);
    VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1");
    const QString root = home.path() + "/browsecache";
    QDir().mkpath(root);
    BRControllerNeighbours n;
    // The lambda holds its own copy of root. The cache folder and the disk cache setting are put
    // in place before the plugin starts its controller.
    n.verifiedDiskCacheFolder = [root] { return root; };
    BRController::setNeighbours(n);
    SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);

    // Declared before the plugin, so the view the plugin is given is destroyed after it.
    GridHost host;
    BRPlugin plugin;
    plugin.startup(&host, nullptr);
    BRGridController* grid = plugin.controller()->gridController();
    if (!grid) return 2;
    // Opens the folder and runs a search in the grid, so the grid is set up on the photo's folder
    // before any refresh is timed.
    grid->openContainer(folder);
    auto* node = new VXExploreSearchNode();
    grid->search(node, nullptr);
    node->Release();
    grid->setDisplayProfile("sRGB IEC61966-2.1");
    const char* extra[] = {"Adobe RGB (1998)", "ProPhoto RGB"};
    // The views are declared before the controllers that point to them, so the controllers are
    // destroyed first.
    std::vector<std::unique_ptr<TessolGraphicsView>> views;
    std::vector<std::unique_ptr<TessolBrowserController>> linked;

    // The rendering: a gradient, so the conversion and the scaling do real
    // work.
    VXImageOwner image;
    VXImageCreateWithParams2(VXRectMake(0, 0, width, height), 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             image.out());
    {
        std::vector<uint8_t> row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // At the default size red is 0 at x = 0, 127 at x = 3000 and 254 at x = 5999.
                // Green climbs the same way down the rows, while blue starts again every 256
                // pixels and so adds sharp edges.
                row[size_t(x) * 3] = uint8_t(x * 255 / width);
                row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height);
                row[size_t(x) * 3 + 2] = uint8_t((x + y) & 255);
            }
            // One row buffer is reused, each pass writing a strip one pixel high at y.
            VXImageWrite2(image, VXRectMake(0, y, width, 1), 0, 2, row.data(), 0, 0);
        }
    }
    auto* services = new SXBrowseServices();
    std::printf("rendering %d x %d (%.1f MP), %d runs, %d processors\n", width, height, width * height / 1e6,
                runs, QThread::idealThreadCount());

    // The conversion alone (one profile, all processors).
    {
        VXColorProfileOwner srgb, adobe;
        VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
        VXColorProfileCreateWithName("Adobe RGB (1998)", adobe.out());
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            // A new target for each run, allocated before the timer starts, so the figure holds
            // the conversion and not the allocation.
            VXImageOwner out;
            VXImageCreateWithParams2(VXImageGetBounds(image), 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                     out.out());
            QElapsedTimer t;
            t.start();
            VXColorProfileConvertProfile2(srgb, adobe, image, out, VXImageGetBounds(image),
                                          QThread::idealThreadCount(), 2);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("colour conversion alone (sRGB -> Adobe RGB): %.1f ms\n", median(ms));
    }

    // Each pass keeps the controllers of the pass before and adds one, so the passes run with one,
    // two and three profiles.
    for (int profiles = 1; profiles <= 3; ++profiles) {
        if (profiles > 1) {
            views.push_back(std::make_unique<TessolGraphicsView>());
            views.back()->setGridMode(1);
            linked.push_back(std::make_unique<TessolBrowserController>(views.back().get(),
                                                                       plugin.controller()->browserModel()));
            // Pass 2 takes extra[0] and pass 3 takes extra[1], so going beyond three passes needs
            // more names in that array. The profile is set before the controller is linked to the
            // grid.
            linked.back()->setDisplayProfile(extra[profiles - 2]);
            grid->addLinkedController(linked.back().get());
        }
        std::vector<double> syncMs, doneMs;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            const VXResult err = services->updatePreviewsForEdit(guid, image, nullptr, "bench");
            // Read as soon as the call returns. The timer keeps running, so the second figure
            // includes this one.
            syncMs.push_back(t.nsecsElapsed() / 1e6);
            // Either cache may be null and is then skipped. Waiting here also keeps one run's
            // queued writes from overlapping the next run's refresh.
            for (VXImageCache* cache :
                 {plugin.controller()->primaryDiskCache(), plugin.controller()->secondaryDiskCache()})
                if (cache) cache->waitForScheduledWrites();
            doneMs.push_back(t.nsecsElapsed() / 1e6);
            if (err) {
                std::printf("refresh failed: %d\n", int(err));
                return 3;
            }
        }
        // The per-profile figure is the median divided by the number of profiles, so 90 ms with
        // three profiles prints as 30.0.
        std::printf("%d profile(s): refresh %.1f ms (%.1f ms per profile), with the queued writes %.1f ms\n",
                    profiles, median(syncMs), median(syncMs) / profiles, median(doneMs));
    }
    // The grid was given plain pointers to these controllers, so they are unlinked while they
    // still exist.
    for (auto& c : linked)
        grid->removeLinkedController(c.get());
    // Taken down in the reverse of the order they were set up: services, then plugin, then
    // catalog.
    services->Release();
    plugin.shutdown();
    catalog->shutdown();
    return 0;
}
