// Catalog previews per second through the browse module's preview generator
// (the bridge and its favourite-preview strategy: catalog reads, the policy
// lookup, the job, the disk-cache entries and the histogram) against the
// preview service's own jobs on the same photos at the same size and thread
// limit, offscreen:
//
//   catalogpreviewbench [--photos N] [--width W] [--height H] [--cores C] [--runs R]
//
// N generated JPEG photos of W x H (default 48 of 3000 x 2000) in one
// catalogued folder of the fit-size policy; C preview threads for both
// (default 4). Medians of R runs (default 3); each run starts without cached
// previews.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SXPhotoBuilder.h"
#include "benchstats.h"
#include "brpreviewgeneratorbridge.h"
#include "brselectablefavoritestrategy.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

void quiet(std::string_view, void*) {}

// Looks for the name at every position, and the first match with a value after it wins. A name at
// the very end has no value and gives the fallback.
int argInt(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

// A photo-like picture: gradients and shapes, so the JPEG is of a usual size.
bool writePhoto(const QString& path, int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: seed 10 gives 370 %
    // 360 = 10. Everything is derived from the seed, so the same options draw the same pictures
    // again.
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 180, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 91 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((seed * 13 + i * 29) % 360, 160, 200));
        // The remainders keep each shape's corner inside the picture; a shape near the right or
        // bottom edge is clipped. At 3000 x 2000 each is 333 x 285.
        p.drawEllipse((i * 211 + seed * 17) % width, (i * 137 + seed * 7) % height, width / 9, height / 7);
    }
    // The painter has to finish before the image it draws on is saved.
    p.end();
    return image.save(path, "JPG", 88);
}

} // namespace

int main(int argc, char** argv) {
    // Set whatever the environment says, and before QApplication, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argInt(argc, argv, "--photos", 48);
    const int width = argInt(argc, argv, "--width", 3000);
    const int height = argInt(argc, argv, "--height", 2000);
    const int cores = argInt(argc, argv, "--cores", 4);
    const int runs = argInt(argc, argv, "--runs", 3);
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    // The index is also the seed, so neighbouring photos differ in content as well as in name.
    for (int i = 0; i < photos; ++i)
        if (!writePhoto(QString("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QChar('0')), width, height, i)) {
            std::fprintf(stderr, "cannot write the photos\n");
            return 1;
        }
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(dir.path() + "/store", true)));
    bool upgrade = false;
    // The loader thread is started only when initialize answered 0, as the second call is skipped
    // after an error.
    if (VXExploreService::initialize(nullptr, params, false, &upgrade) ||
        VXExploreService::sharedInstance()->runLoaderThread()) {
        std::fprintf(stderr, "no catalog\n");
        return 1;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // The sync comes first because the folder and its photos need catalog entries before their
    // keys can be looked up.
    catalog->catalogFolderSync(VXQtPath(folder, true), false);
    VXExploreKey folderKey;
    catalog->keyFromPath(VXQtPath(folder, true), &folderKey);
    VXExploreFolder* f = nullptr;
    // This is a copy: the two settings reach the catalog only through update(), and the copy is
    // released afterwards. Value 3 is the fit-size policy that both sides are compared at.
    catalog->readFolderCopy(folderKey, &f);
    f->setCatalog(true);
    f->setPreviewPolicy(3);
    catalog->update(f, kVXExploreWriteFolder, QString());
    f->Release();
    QList<VXExploreKey> keys;
    // This one list drives both measurements, and its size, not --photos, is the count used in the
    // rates.
    catalog->photosInFolder(folderKey, &keys);

    auto* previews = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(dir.path() + "/cache", true);
    b.productFolder = "Scalora";
    b.cacheName = "Bench";
    // The entries match the sizes model, magic and fit below. Entry 4 is the fit size, and the
    // check after each bridge run looks for that number, so the two must change together.
    b.sizeMap = {{1, {160, 120}}, {2, {1280, 1280}}, {4, {1920, 1920}}};
    VXImageCacheParams* cacheParams = nullptr;
    VXImageCacheParams::build(b, &cacheParams);
    VXImageCache* cache = nullptr;
    // The bridge gets the same parameters, which lets this handle see and remove the entries that
    // the bridge writes.
    VXImageCacheMgr::sharedInstance()->getCacheCopy(cacheParams, &cache);
    const QSize magic(1280, 1280), fit(1920, 1920), model(160, 120);

    auto* bridge = new BRPreviewGeneratorBridge(catalog, previews);
    // Cache, strategy and sizes are all set before install(), so the bridge is complete when
    // requests begin to reach it.
    bridge->setImageCacheParams(cacheParams);
    auto* strategy = new BRSelectableFavoriteStrategy(previews, catalog, magic, fit);
    bridge->setFavoriteStrategy(strategy);
    bridge->setMagicSize(magic);
    bridge->setModelSize(model);
    bridge->install();
    auto* config = new VXConfig;
    // The thread count goes in as the browse option, and the config is needed only until
    // readOptions() returns.
    config->setValueInt("browse", "catalog_cores", cores);
    bridge->readOptions(config);
    config->Release();
    const int32_t engineClient = previews->registerClient("Bench");
    // Takes the limit the bridge settled on instead of --cores, so both sides run with the same
    // number of threads even if the bridge adjusts the option.
    previews->setMaxThreadsForClient(engineClient, bridge->threadLimit());

    // Run before each bridge measurement; entries left by an earlier run would spare the bridge
    // the work being timed.
    auto clearCache = [&] {
        for (const VXExploreKey& key : keys)
            cache->remove(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key));
    };
    std::vector<double> bridgeRates, engineRates, requestTimes, engineQueueTimes;
    int made = 0;
    for (int run = 0; run < runs; ++run) {
        clearCache();
        // Jobs are held back while the requests are queued, so the queueing time is not mixed with
        // rendering. The rate still counts from before the queueing until the jobs are done.
        previews->pause();
        const double start = benchstats::now();
        for (const VXExploreKey& key : keys)
            catalog->requestPreview(key);
        requestTimes.push_back(benchstats::now() - start);
        previews->resume();
        previews->waitForJobs(600000);
        bridgeRates.push_back(keys.size() / (benchstats::now() - start));
        // Counted after the rate is taken, so the cache checks are not timed. It restarts in each
        // run, and the printed figure is the last run's. A number below the photo count shows that
        // some previews were not written.
        made = 0;
        for (const VXExploreKey& key : keys)
            made += cache->exists(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key), 4, 0, QString());

        // The preview service alone: the same photos, size and threads.
        previews->pause();
        // Atomic because callbacks may come from several preview threads. The jobs hold it by
        // reference, so it must outlive them; the wait below comes before it goes out of scope.
        std::atomic<int> ok{0};
        const double engineStart = benchstats::now();
        for (const VXExploreKey& key : keys) {
            SXPhotoBuilder builder;
            VXPreviewSvcParams* job = nullptr;
            // A photo without a job is passed over and shows up in the shortfall message after the
            // wait.
            if (builder.makeParams(key, &job) || !job) continue;
            // Ties the job to the client whose thread limit was set above.
            job->setClientID(engineClient);
            job->setJobFlags(4);
            job->setHighQualityThumbnailSize(fit);
            // Adds 1 for a job that delivered at least one image, however many it holds, and 0 for
            // an empty result.
            job->setJobDoneCallback([&ok](const VXPreviewSvcJobResult& r) { ok += !r.images.empty(); });
            int32_t id = -1;
            previews->queueJob(job, &id);
            job->Release();
        }
        engineQueueTimes.push_back(benchstats::now() - engineStart);
        previews->resume();
        previews->waitForJobs(600000);
        engineRates.push_back(keys.size() / (benchstats::now() - engineStart));
        // A shortfall is only reported: the run's rate, worked out from all the keys, stays in the
        // median.
        if (ok.load() != keys.size())
            std::fprintf(stderr, "engine made %d of %d\n", ok.load(), int(keys.size()));
    }
    const double bridgeRate = benchstats::median(bridgeRates), engineRate = benchstats::median(engineRates);
    std::printf("catalog previews: %d photos of %d x %d, fit %d x %d, %d threads\n", int(keys.size()), width,
                height, fit.width(), fit.height(), bridge->threadLimit());
    std::printf("  through the bridge   %8.2f previews/s  (%d fit entries written)\n", bridgeRate, made);
    std::printf("  preview engine alone %8.2f previews/s\n", engineRate);
    // The guard avoids dividing by zero. At 12 previews/s against 15 the ratio is 0.80, so below 1
    // the bridge is the slower side.
    std::printf("  ratio bridge/engine  %8.2f\n", engineRate > 0 ? bridgeRate / engineRate : 0.0);
    // The samples are seconds for the whole list: 0.096 s for 48 photos prints as 2.0 ms each. The
    // lower bound of 1 covers an empty list.
    std::printf("  queueing: %.1f ms per photo through the catalog, %.1f ms for the engine's own jobs\n",
                1000 * benchstats::median(requestTimes) / std::max(1, int(keys.size())),
                1000 * benchstats::median(engineQueueTimes) / std::max(1, int(keys.size())));

    // Taken down from the top: the bridge was built on the catalog, the preview service and the
    // strategy, so it is detached and stopped while they still exist. The preview service follows,
    // and the catalog goes last.
    bridge->uninstall();
    bridge->stop();
    bridge->Release();
    strategy->Release();
    cache->Release();
    cacheParams->Release();
    previews->shutdown();
    previews->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
