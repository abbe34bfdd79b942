// The browse grid end to end: the browser engine's plain controller over
// the browse model, on a catalogued folder of generated JPEGs plus a
// truncated JPEG, a text file named ".jpg" and a sub-folder. It shows the
// grid (placeholders first, then thumbnails; damaged files as unreadable),
// saves a screenshot, and then starts over with a new preview service on the
// same disk cache (a restart) and counts the decodes.
//
//   brgridrun [photos=200] [shot-dir]
//
// Prints, per run: time from opening the folder until every visible cell
// holds its image, the preview service's decodes and disk-cache hits, and
// the decodes and resizes that ran on the GUI thread (always 0). The bad-file
// tracker keeps the damaged files' names between the runs, as it does
// between starts of the application.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "brmodeladaptor.h"
#include "sxbadfiletracker.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

std::atomic<int> gGuiDecodes{0};
QThread* gGui = nullptr;

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct RunResult {
    double msToAll = -1;
    int visible = 0;
    int withImage = 0;
    VXPreviewSvcCounts counts;
    int64_t guiResizes = 0;
};

// One run of the grid over a fresh preview service; the screenshot is
// saved when a path is given, with a first one while cells still wait.
RunResult runGrid(const VXExploreKey& folder, VXImageCacheParams* params, const QString& appData,
                  const QString& shot, const QString& earlyShot) {
    RunResult r;
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    // The bad-file list of the application-data folder, as at a start: the
    // files that failed before are not decoded again.
    auto tracker = std::make_unique<SXBadFileTracker>(appData);
    svc->setBadFilesProvider(tracker.get());
    tracker->checkLastRun(); // reads the list as a start does
    svc->setExclusionList(tracker->badFiles());
    std::printf("bad-file list at the start: %d\n", int(tracker->badFiles().size()));
    svc->resume();
    auto* cache = new TessolBrowserCache(0, 2);
    {
        BRModelAdaptor model(VXExploreService::sharedInstance(), svc);
        model.setBrowserCache(cache);
        model.setImageCacheParams(params);
        model.setThumbnailSize(QSize(256, 256));
        model.setShowFirstSubPhoto(true);
        TessolGraphicsView view;
        view.setGridMode(1);
        view.resize(1100, 760);
        TessolBrowserController controller(&view, &model);
        controller.setBrowserCache(cache);
        TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
        theme->setShowBottomLabel(kTessolLabelShowAlways);
        controller.setCellStyle(theme);
        theme->Release();
        controller.setCellSize(QSize(170, 170));
        view.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        if (controller.openContainer(folder) != kVXNoErr) {
            std::fprintf(stderr, "openContainer failed\n");
            return r;
        }
        QApplication::processEvents();
        if (!earlyShot.isEmpty()) view.grab().save(earlyShot);
        // Until every visible cell answers an image.
        for (;;) {
            const QList<VXExploreKey> keys = controller.keys();
            int visible = 0, withImage = 0;
            const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
            for (int i = 0; i < keys.size(); ++i) {
                if (!shown.intersects(QRectF(controller.layout().cellRect(i)))) continue;
                ++visible;
                if (!model.imageForItem(keys[i], controller.renderContext(), controller.imageSize(), false)
                         .isNull())
                    ++withImage;
            }
            r.visible = visible;
            r.withImage = withImage;
            if (visible > 0 && withImage == visible) break;
            if (t.elapsed() > 60000) break;
            pump(20);
        }
        r.msToAll = double(t.elapsed());
        pump(300);
        if (!shot.isEmpty()) view.grab().save(shot);
        r.counts = svc->counts();
        r.guiResizes = cache->resizesOnGuiThread();
        model.shutdown();
    }
    cache->clearQueue(true);
    cache->Release();
    svc->shutdown();
    svc->Release();
    return r;
}

void print(const char* name, const RunResult& r) {
    std::printf(
        "%-5s visible cells %d, with image %d, all shown after %.0f ms; decodes %lld, disk-cache hits %lld, "
        "disk-cache writes %lld, failed jobs %lld; GUI-thread decodes %d, GUI-thread resizes %lld\n",
        name, r.visible, r.withImage, r.msToAll, (long long)r.counts.decodes,
        (long long)r.counts.diskCacheHits, (long long)r.counts.diskCacheWrites,
        (long long)r.counts.jobsFailed, gGuiDecodes.load(), (long long)r.guiResizes);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    gGui = QThread::currentThread();
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const QString shotDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    const QString root = dir.path() + "/Shoot";
    QDir().mkpath(root + "/Sub folder");
    for (int i = 0; i < photos; ++i) {
        const bool portrait = i % 7 == 3;
        if (!benchphoto::writeJpeg(root + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0')),
                                   portrait ? 800 : 1200, portrait ? 1200 : 800))
            return 1;
    }
    benchphoto::writeJpeg(root + "/Sub folder/inside.jpg", 1200, 800);
    {
        QFile whole(root + "/IMG_0000.jpg");
        whole.open(QIODevice::ReadOnly);
        const QByteArray bytes = whole.readAll();
        QFile cut(root + "/Damaged truncated.jpg");
        cut.open(QIODevice::WriteOnly);
        cut.write(bytes.left(bytes.size() / 3));
        QFile text(root + "/Damaged text.jpg");
        text.open(QIODevice::WriteOnly);
        text.write("This is a text file with a photo's name.\n");
    }

    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    VXExploreKey folder;
    int added = 0;
    if (!benchcatalog::catalogFolder(catalog, root, &folder, &added, nullptr)) return 1;
    std::printf("catalogued %d items\n", added);

    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(dir.path() + "/cache", true);
    b.productFolder = "Scalora";
    b.cacheName = "Thumbs";
    b.sizeMap = {{8, {256, 256}}};
    VXImageCacheParams* cacheParams = nullptr;
    if (VXImageCacheParams::build(b, &cacheParams) != kVXNoErr) return 1;

    VXPreviewSvc::setDecodeHookForTesting([](const VXQtPath&) {
        if (QThread::currentThread() == gGui) gGuiDecodes.fetch_add(1);
    });
    const QString shot = shotDir.isEmpty() ? QString() : QDir(shotDir).filePath("browse-grid-cold.png");
    const QString early =
        shotDir.isEmpty() ? QString() : QDir(shotDir).filePath("browse-grid-first-paint.png");
    const QString warmShot = shotDir.isEmpty() ? QString() : QDir(shotDir).filePath("browse-grid-warm.png");
    const QString appData = dir.path() + "/appdata";
    QDir().mkpath(appData);
    print("cold", runGrid(folder, cacheParams, appData, shot, early));
    print("warm", runGrid(folder, cacheParams, appData, warmShot, QString()));
    VXPreviewSvc::setDecodeHookForTesting(nullptr);
    cacheParams->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
